# Writes README.md as TARGET: CR LF line ends and a UTF-8 byte-order mark.
# Usage: cmake -D SOURCE=README.md -D TARGET=README.txt -P readme_text.cmake
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE "${TARGET}" "${byte_order_mark}${text}")
