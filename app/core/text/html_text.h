#pragma once
// Text placed into the HTML pages the application writes itself (the pages
// of the customer display).

#include <string>

namespace nurv {

// & < > " ' / as entities, the ampersand first, so that a client's name or
// any other outside text stays text in the page.
std::string escapeHtmlText(const std::string& text);

}  // namespace nurv
