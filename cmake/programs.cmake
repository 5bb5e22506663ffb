# The three programs.
add_executable(mbell core/mbell_main.cpp core/install_slot_main.cpp)
target_link_libraries(mbell PRIVATE mindbell_terminal mindbell)
