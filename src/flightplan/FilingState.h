// Whether a flight plan was filed, as the rest of the plugin sees it.
#pragma once

// 1 once a flight plan was filed, 0 after the flight reset; a snapshot restore sets it.
extern int isFPFiled;
