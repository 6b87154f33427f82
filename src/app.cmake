# Pinwell32.exe: the entry module, the main window, and the resources.
set(PINWELL_RES_DIR ${PROJECT_SOURCE_DIR}/res)
set(PINWELL_ICON ${CMAKE_CURRENT_BINARY_DIR}/res/MAINICON.ico)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${PINWELL_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/res
  COMMAND Python3::Interpreter ${PINWELL_RES_DIR}/make_icon.py ${PINWELL_ICON}
  DEPENDS ${PINWELL_RES_DIR}/make_icon.py
  COMMENT "Drawing MAINICON"
  VERBATIM)

# The message table of the Application log's events: the message compiler
# (mingw-w64's windmc beside windres, the SDK's mc with Visual C++) makes an .rc
# script and the messages' binary from res/Pinwell32.mc; Pinwell32.rc includes
# the script as messages/Pinwell32.rc.
if(CMAKE_RC_COMPILER MATCHES "windres")
  string(REGEX REPLACE "windres([^/]*)$" "windmc\\1" PINWELL_MC_DEFAULT "${CMAKE_RC_COMPILER}")
else()
  set(PINWELL_MC_DEFAULT mc)
endif()
find_program(PINWELL_MC NAMES ${PINWELL_MC_DEFAULT} REQUIRED)
set(PINWELL_MESSAGES_DIR ${CMAKE_CURRENT_BINARY_DIR}/res/messages)
set(PINWELL_MESSAGES ${PINWELL_MESSAGES_DIR}/Pinwell32.rc ${PINWELL_MESSAGES_DIR}/MSG00409.bin)
add_custom_command(
  OUTPUT ${PINWELL_MESSAGES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PINWELL_MESSAGES_DIR}
  COMMAND ${PINWELL_MC} -U -h ${PINWELL_MESSAGES_DIR} -r ${PINWELL_MESSAGES_DIR}
          ${PINWELL_RES_DIR}/Pinwell32.mc
  DEPENDS ${PINWELL_RES_DIR}/Pinwell32.mc
  COMMENT "Compiling the message table"
  VERBATIM)

set(PINWELL_RC ${PINWELL_RES_DIR}/Pinwell32.rc)
set_source_files_properties(${PINWELL_RC} PROPERTIES
  OBJECT_DEPENDS
  "${PINWELL_ICON};${PINWELL_RES_DIR}/Pinwell32.manifest;${PINWELL_PRODUCT_INFO};${PINWELL_MESSAGES}")

# The entry module, the main window and the resources, as objects: Pinwell32.exe
# is made of them, and so is the test that reads the window from inside.
add_library(pinwell_app OBJECT
  ${CMAKE_CURRENT_SOURCE_DIR}/Pinwell32.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PinwellGUI.cpp
  ${PINWELL_RC}
)
# windres finds the generated icon, the manifest and the messages' binary
# through its include path.
target_include_directories(pinwell_app PRIVATE
  $<$<COMPILE_LANGUAGE:RC>:${CMAKE_CURRENT_BINARY_DIR}/res>
  $<$<COMPILE_LANGUAGE:RC>:${PINWELL_MESSAGES_DIR}>
  $<$<COMPILE_LANGUAGE:RC>:${PINWELL_RES_DIR}>)
target_include_directories(pinwell_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pinwell_app PUBLIC pinwell_ui pinwell_win32 pinwell_sync)

add_executable(Pinwell32 WIN32)
target_link_libraries(Pinwell32 PRIVATE pinwell_app)
set_target_properties(Pinwell32 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set_property(TARGET Pinwell32 PROPERTY PINWELL_ICON_FILE ${PINWELL_ICON})

# The exe that ships: terminal-server aware, its symbols in Pinwell32.exe.debug
# beside it, signed when the build is given a certificate (cmake/Ship.cmake).
include(${PROJECT_SOURCE_DIR}/cmake/Ship.cmake)
pinwell_ship_executable(Pinwell32)

# The MSI package: build/win32/Pinwell32-<release>.msi.
include(${PROJECT_SOURCE_DIR}/packaging/Package.cmake)
pinwell_add_msi(Pinwell32_msi ${CMAKE_BINARY_DIR} ${PINWELL_RELEASE})
