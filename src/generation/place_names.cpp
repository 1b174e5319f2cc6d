/*
 * Gives each place and area two fixed spellings, one for machine-readable output and one for the
 * window. Both stand in one record picked by the `name_of` overload for the enum, and the public
 * functions return one half of it. The pointers refer to string literals, so they stay valid for
 * the whole run.
 */
#include "generation/place_names.h"

namespace generation {
namespace {

struct PlaceName {
    const char* json;
    const char* label;
};

// Without a default label a compiler can warn when a new enumerator has no case; `other` breaks
// out to the last return.
PlaceName name_of(UnvisitedPlace place) {
    switch (place) {
    case UnvisitedPlace::textbox:
        return {"textbox", "文本框或图形"};
    case UnvisitedPlace::footnote:
        return {"footnote", "脚注"};
    case UnvisitedPlace::endnote:
        return {"endnote", "尾注"};
    case UnvisitedPlace::comment:
        return {"comment", "批注"};
    case UnvisitedPlace::first_header:
        return {"first_header", "首页页眉"};
    case UnvisitedPlace::first_footer:
        return {"first_footer", "首页页脚"};
    case UnvisitedPlace::even_header:
        return {"even_header", "偶数页页眉"};
    case UnvisitedPlace::even_footer:
        return {"even_footer", "偶数页页脚"};
    case UnvisitedPlace::other:
        break;
    }
    return {"other", "其他位置"};
}

PlaceName name_of(Area area) {
    switch (area) {
    case Area::body:
        return {"body", "正文"};
    case Area::table:
        return {"table", "表格"};
    case Area::header:
        return {"header", "页眉"};
    case Area::footer:
        break;
    }
    return {"footer", "页脚"};
}

} // namespace

const char* json_name(UnvisitedPlace place) {
    return name_of(place).json;
}

const char* label(UnvisitedPlace place) {
    return name_of(place).label;
}

const char* json_name(Area area) {
    return name_of(area).json;
}

const char* label(Area area) {
    return name_of(area).label;
}

} // namespace generation
