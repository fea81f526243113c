#include "airport/Parser.h"

Parser::~Parser() = default;
