# Turns src/data/global_commands.tsv (symbol, number, sources; a header
# line first) into the rows of a constexpr array sorted by symbol in byte
# order, for data/global_commands.cpp to include.
# Usage: cmake -DIN=table.tsv -DOUT=rows.inc -P global_commands.cmake
file(STRINGS ${IN} lines)
list(POP_FRONT lines header)
if(NOT header MATCHES "^symbol\tnumber\t")
  message(FATAL_ERROR "${IN}: the first line is not the header")
endif()
set(rows)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\t([0-9]+)\t[a-z]+$")
    # A tab sorts before every character of a symbol, so a symbol sorts
    # before the longer symbols it begins.
    list(APPEND rows "${CMAKE_MATCH_1}\t${CMAKE_MATCH_2}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "${IN}: not a row: ${line}")
  endif()
endforeach()
list(SORT rows)
set(text "// Made from src/data/global_commands.tsv by tools/global_commands.cmake.\n")
foreach(row IN LISTS rows)
  string(REPLACE "\t" "\", " row "${row}")
  string(APPEND text "{\"${row}},\n")
endforeach()
file(WRITE ${OUT} "${text}")
