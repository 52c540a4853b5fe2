#ifndef PLUMO_PAGE_GUI_PAGE_H_
#define PLUMO_PAGE_GUI_PAGE_H_

#include <string_view>

namespace plumo {

// The page, gui_page.html, built into the program: nothing is looked for at run time.
extern const std::string_view kGuiPage;

}  // namespace plumo

#endif  // PLUMO_PAGE_GUI_PAGE_H_
