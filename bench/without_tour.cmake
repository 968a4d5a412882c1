# Takes the frame tour's strip and the early request for the program's images out of a built
# page (cmake -DPAGE=index.html -P without_tour.cmake): the benchmarks' baseline page is the
# demo's page without the program, and has neither the tour's pictures nor the images' data
# file, so it must not ask for them; what remains is the page around the canvas.
file(READ ${PAGE} page)
string(REGEX REPLACE "<section id=\"frame-tour\"[^>]*>.*</section>" "" without "${page}")
if(without STREQUAL page)
    message(FATAL_ERROR "${PAGE} has no frame tour section to take out")
endif()
set(page "${without}")
string(REGEX REPLACE "[ ]*<link rel=\"preload\" href=\"index.data\"[^>]*>\n" "" without "${page}")
if(without STREQUAL page)
    message(FATAL_ERROR "${PAGE} has no early request for index.data to take out")
endif()
file(WRITE ${PAGE} "${without}")
