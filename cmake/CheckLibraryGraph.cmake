# Fails when the library graph drawn in docs/ARCHITECTURE.md (the block after the line
# "<!-- library graph -->") is not the one the build made (library-graph.txt).
#   cmake -DGRAPH=build/library-graph.txt -DDOC=docs/ARCHITECTURE.md -P CheckLibraryGraph.cmake
file(READ ${GRAPH} _graph)
file(READ ${DOC} _doc)
string(FIND "${_doc}" "<!-- library graph -->\n```\n" _at)
if(_at LESS 0)
  message(FATAL_ERROR "${DOC} has no library graph block")
endif()
string(LENGTH "<!-- library graph -->\n```\n" _skip)
math(EXPR _at "${_at} + ${_skip}")
string(SUBSTRING "${_doc}" ${_at} -1 _rest)
string(FIND "${_rest}" "```" _end)
string(SUBSTRING "${_rest}" 0 ${_end} _drawn)
if(NOT _drawn STREQUAL _graph)
  message(FATAL_ERROR "The library graph in ${DOC} is not the build's; it is:\n${_graph}")
endif()
