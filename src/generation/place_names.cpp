#include "generation/place_names.h"

namespace generation {

const char* json_name(UnvisitedPlace place) {
    switch (place) {
    case UnvisitedPlace::textbox:
        return "textbox";
    case UnvisitedPlace::footnote:
        return "footnote";
    case UnvisitedPlace::endnote:
        return "endnote";
    case UnvisitedPlace::comment:
        return "comment";
    case UnvisitedPlace::first_header:
        return "first_header";
    case UnvisitedPlace::first_footer:
        return "first_footer";
    case UnvisitedPlace::even_header:
        return "even_header";
    case UnvisitedPlace::even_footer:
        return "even_footer";
    case UnvisitedPlace::other:
        break;
    }
    return "other";
}

const char* label(UnvisitedPlace place) {
    switch (place) {
    case UnvisitedPlace::textbox:
        return "文本框或图形";
    case UnvisitedPlace::footnote:
        return "脚注";
    case UnvisitedPlace::endnote:
        return "尾注";
    case UnvisitedPlace::comment:
        return "批注";
    case UnvisitedPlace::first_header:
        return "首页页眉";
    case UnvisitedPlace::first_footer:
        return "首页页脚";
    case UnvisitedPlace::even_header:
        return "偶数页页眉";
    case UnvisitedPlace::even_footer:
        return "偶数页页脚";
    case UnvisitedPlace::other:
        break;
    }
    return "其他位置";
}

const char* json_name(Area area) {
    switch (area) {
    case Area::body:
        return "body";
    case Area::table:
        return "table";
    case Area::header:
        return "header";
    case Area::footer:
        break;
    }
    return "footer";
}

const char* label(Area area) {
    switch (area) {
    case Area::body:
        return "正文";
    case Area::table:
        return "表格";
    case Area::header:
        return "页眉";
    case Area::footer:
        break;
    }
    return "页脚";
}

} // namespace generation
