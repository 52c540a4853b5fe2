# Installs plumo-watch.service where systemd's user manager looks for it, with ExecStart
# naming the plumo of this install. Run at install time, when CMAKE_INSTALL_PREFIX is the
# prefix of this install (cmake --install --prefix, or CPack's). Set by the caller:
# PLUMO_UNIT_SOURCE, PLUMO_UNIT_BUILT, PLUMO_BINDIR, PLUMO_DATAROOTDIR and
# PLUMO_SYSTEM_USER_UNIT_DIR.
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(unit_dir "${PLUMO_SYSTEM_USER_UNIT_DIR}")
else()
  # Under ~/.local this is the folder systemd searches; under /usr/local too, and under
  # any other prefix the one that PREFIX/share in XDG_DATA_DIRS makes it search, as it
  # does for the desktop file and the icons.
  set(unit_dir "${prefix}/${PLUMO_DATAROOTDIR}/systemd/user")
endif()

if(IS_ABSOLUTE "${PLUMO_BINDIR}")
  set(program "${PLUMO_BINDIR}/plumo")
else()
  set(program "${prefix}/${PLUMO_BINDIR}/plumo")
endif()
# systemd reads \ " % and $ in a command line itself; a path with a blank is quoted.
string(REPLACE "\\" "\\\\" PLUMO_WATCH_EXEC "${program}")
string(REPLACE "\"" "\\\"" PLUMO_WATCH_EXEC "${PLUMO_WATCH_EXEC}")
string(REPLACE "%" "%%" PLUMO_WATCH_EXEC "${PLUMO_WATCH_EXEC}")
string(REPLACE "$" "$$" PLUMO_WATCH_EXEC "${PLUMO_WATCH_EXEC}")
if(PLUMO_WATCH_EXEC MATCHES "[ \t\"\\\\]")
  set(PLUMO_WATCH_EXEC "\"${PLUMO_WATCH_EXEC}\"")
endif()

configure_file("${PLUMO_UNIT_SOURCE}" "${PLUMO_UNIT_BUILT}" @ONLY)
file(INSTALL DESTINATION "${unit_dir}" TYPE FILE FILES "${PLUMO_UNIT_BUILT}")
