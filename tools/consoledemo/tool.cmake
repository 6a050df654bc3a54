# consoledemo: a small program for checking the console backends by hand (or
# through tmux): it shows Japanese text, the code of every key and a line
# input, on a real terminal or headless.
add_executable(consoledemo "${CMAKE_CURRENT_LIST_DIR}/consoledemo.cpp")
target_link_libraries(consoledemo PRIVATE vm_platform)
