#pragma once
// A system error as the program tells the user of it.
#include <QString>

namespace SystemError {

// A system error (an errno value) as the program tells it: what happened and what to do in
// Chinese, then the system's own words in brackets.
QString text(int code);

} // namespace SystemError
