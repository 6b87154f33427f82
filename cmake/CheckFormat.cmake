# Fails when a C++ file of src/ or tests/ is not formatted as .clang-format says.
#   cmake -DCLANG_FORMAT=<clang-format> -DSOURCE_DIR=<repository> -P CheckFormat.cmake
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h
     ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Files above differ from .clang-format; run clang-format -i on them")
endif()
