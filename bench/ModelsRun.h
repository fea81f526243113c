// The models run: "--models APT_DAT OUT" indexes one apt.dat, reads every airport of the
// index (each header ident and each 1302 icao_code alias) and writes one line per ident,
// "IDENT FOUND DIGEST", to OUT; stdout's last line gives the count and one digest of all
// of them. scripts/check-apt-models compares that digest over the real global apt.dat
// with the one recorded there, so that a change to the reader that alters any airport's
// model shows.
#pragma once

namespace modelsrun {

// Called from main: when argv asks for the models run, does it and returns true.
bool RunIfAsked(int argc, char** argv);

}  // namespace modelsrun
