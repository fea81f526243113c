// The radio box's request buttons (tags 400 and up): each starts one ATC exchange.
//
// The exchanges behind the buttons are not built yet: until they are, a pressed request
// does nothing.
#pragma once

// Performs the radio-box action of the tag.
void DialogControl_HandleTag(int tag);
