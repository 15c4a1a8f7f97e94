// The one compiled copy of the JSON library's classes for nurv::Json (the
// header declares them extern for every other source).
#include "core/base/json.h"

#include <type_traits>

// The extern declarations in the header spell this map type out by hand. Were the library's own
// object_t a different type, the instantiations below would build a class that nurv::Json never
// uses, so the build stops here instead.
static_assert(std::is_same_v<nurv::Json::object_t,
                             nlohmann::ordered_map<std::string, nurv::Json, std::less<>,
                                                   std::allocator<std::pair<const std::string, nurv::Json>>>>);
static_assert(std::is_same_v<nurv::Json::array_t, std::vector<nurv::Json>>);
static_assert(std::is_same_v<nurv::Json::const_iterator, nlohmann::detail::iter_impl<const nurv::Json>>);

// Each definition from here on answers one extern declaration in the header, and the two lists
// change together: a type declared extern but not instantiated leaves its users with unresolved
// symbols at link time.
template class nlohmann::basic_json<nlohmann::ordered_map>;
template class nlohmann::ordered_map<std::string, nurv::Json, std::less<>,
                                     std::allocator<std::pair<const std::string, nurv::Json>>>;
template class std::vector<nurv::Json>;
template class nlohmann::detail::iter_impl<const nurv::Json>;
template class nlohmann::detail::json_ref<nurv::Json>;
template class nlohmann::detail::serializer<nurv::Json>;
template class nlohmann::detail::json_sax_dom_parser<nurv::Json>;
template class nlohmann::detail::json_sax_dom_callback_parser<nurv::Json>;
template class nlohmann::detail::lexer<nurv::Json, nlohmann::detail::JsonTextInput>;
template class nlohmann::detail::lexer<nurv::Json, nlohmann::detail::JsonStringInput>;
template class nlohmann::detail::parser<nurv::Json, nlohmann::detail::JsonTextInput>;
template class nlohmann::detail::parser<nurv::Json, nlohmann::detail::JsonStringInput>;
