#ifndef PLUMO_PAGE_GUI_PAGE_H_
#define PLUMO_PAGE_GUI_PAGE_H_

#include <string_view>

namespace plumo {

// The page's files, built into the program: nothing is looked for at run time.
extern const std::string_view kGuiPage;    // gui_page.html
extern const std::string_view kGuiScript;  // gui_page.js
extern const std::string_view kGuiStyle;   // gui_page.css
extern const std::string_view kGuiIcon;    // icons/plumo.svg, the page's icon

}  // namespace plumo

#endif  // PLUMO_PAGE_GUI_PAGE_H_
