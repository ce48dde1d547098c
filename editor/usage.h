// The text of "quorvel --help".
#pragma once

#include <string>

std::string usage_text();
