# Takes the frame tour's strip out of a built page (cmake -DPAGE=index.html -P
# without_tour.cmake): the benchmarks' baseline page is the demo's page without the program,
# and has none of the tour's pictures, so it must not ask for them; what remains is the page
# around the canvas.
file(READ ${PAGE} page)
string(REGEX REPLACE "<section id=\"frame-tour\"[^>]*>.*</section>" "" without "${page}")
if(without STREQUAL page)
    message(FATAL_ERROR "${PAGE} has no frame tour section to take out")
endif()
file(WRITE ${PAGE} "${without}")
