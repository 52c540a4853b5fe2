# Installs plumo_thunderbird.json, the manifest of plumo-thunderbird-host, where Gecko
# looks for native-messaging hosts, naming the host of this install by its full path.
# Run at install time, when CMAKE_INSTALL_PREFIX is the prefix of this install. Set by
# the caller: PLUMO_MANIFEST_SOURCE and PLUMO_MANIFEST_BUILT.
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  # The folder every user's Thunderbird reads.
  set(manifest_dir /usr/lib/mozilla/native-messaging-hosts)
else()
  # Thunderbird reads no folder under another prefix: the README says to link the
  # manifest into ~/.mozilla/native-messaging-hosts.
  set(manifest_dir "${prefix}/lib/mozilla/native-messaging-hosts")
endif()
# A JSON string: \ and " escaped.
string(REPLACE "\\" "\\\\" PLUMO_HOST_MANIFEST_PATH "${prefix}/lib/plumo/plumo-thunderbird-host")
string(REPLACE "\"" "\\\"" PLUMO_HOST_MANIFEST_PATH "${PLUMO_HOST_MANIFEST_PATH}")
configure_file("${PLUMO_MANIFEST_SOURCE}" "${PLUMO_MANIFEST_BUILT}" @ONLY)
file(INSTALL DESTINATION "${manifest_dir}" TYPE FILE FILES "${PLUMO_MANIFEST_BUILT}")
