#pragma once
// The text a person reads for a failed update step. The update checks fail
// with English texts meant for the update log; staff read what happened and
// what to do instead. Any other failure reads as personErrorText gives it.

#include <exception>
#include <string>

namespace nurv {

std::string updatePersonErrorText(const std::exception_ptr& failure);

}  // namespace nurv
