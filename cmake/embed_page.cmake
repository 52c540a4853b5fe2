# Writes TARGET, a C++ source that holds the file SOURCE as plumo::NAME (declared in
# page/gui_page.h).
file(READ ${SOURCE} page HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${page}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" bytes "${bytes}")
get_filename_component(source_name ${SOURCE} NAME)
file(WRITE ${TARGET}.new "// Made from ${source_name} at build time.\n#include \"page/gui_page.h\"\n\nnamespace plumo {\nnamespace {\nconst char kBytes[] = {\n${bytes}'\\0'};\n}  // namespace\nconst std::string_view ${NAME}(kBytes, sizeof kBytes - 1);\n}  // namespace plumo\n")
file(RENAME ${TARGET}.new ${TARGET})
