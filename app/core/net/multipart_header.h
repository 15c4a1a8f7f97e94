#pragma once
// The pieces of a multipart/form-data body that carry names: a file name
// put between the quotes of a Content-Disposition header.

#include <string>

namespace nurv {

// The name without quotes, backslashes, CR and LF, which would end the
// header value early or start a header of their own.
std::string multipartHeaderSafeName(const std::string& name);

}  // namespace nurv
