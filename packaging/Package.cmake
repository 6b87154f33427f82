# The MSI package of Pinwell32.exe, built with wixl from Pinwell32.wxs, then
# given with msibuild what wixl does not write (BuildPackage.cmake).
find_program(PINWELL_WIXL wixl REQUIRED)
find_program(PINWELL_MSIBUILD msibuild REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Ship.cmake)

# One upgrade code for every release: the major upgrade and a configuration
# manager's detection find the installed release by it.
set(PINWELL_UPGRADE_CODE "98B5B060-7D0E-4F93-BA1D-55A8D2E22225")
# What Add/Remove Programs says of the program.
set(PINWELL_PACKAGE_COMMENTS
    "Keeps each user's Quick Launch folder in step with a reference copy: the folder under the Windows directory, or the one named by policy, typically on a share.")

# pinwell_add_msi(<target> <folder> <release> [EXE <file> DEPENDS <targets>...]):
# a target, built by default, that makes <folder>/Pinwell32-<release>.msi of
# release <release> (major.minor.build) from the built Pinwell32.exe, or from
# <file> made by the DEPENDS targets, with the product values of
# CMakeLists.txt, signed when the build signs (cmake/Ship.cmake). Its product
# code is derived from the release and the package's contents
# (BuildPackage.cmake). The target's property PINWELL_MSI_FILE names the
# package.
function(pinwell_add_msi target folder release)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "EXE" "DEPENDS")
  # Windows Installer reads at most 255.255.65535 and compares those three.
  if(NOT release MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$"
     OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
    message(FATAL_ERROR "pinwell_add_msi: ${release} is not a release major.minor.build")
  endif()
  if(NOT arg_EXE)
    set(arg_EXE $<TARGET_FILE:Pinwell32>)
    set(arg_DEPENDS Pinwell32)
  endif()
  set(output ${folder}/Pinwell32-${release}.msi)
  set(wxs ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Pinwell32.wxs)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/BuildPackage.cmake)
  get_property(name GLOBAL PROPERTY PINWELL_SHIPPED_NAME)
  pinwell_sign_command(sign ${output} ${name})
  # wixl takes in files by paths relative to its working folder only: the
  # executable and the icon are staged there under fixed names.
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}.stage)
  file(MAKE_DIRECTORY ${stage})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${arg_EXE} ${stage}/Pinwell32.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_PROPERTY:Pinwell32,PINWELL_ICON_FILE>
            ${stage}/Pinwell32.ico
    COMMAND ${CMAKE_COMMAND} -DWIXL=${PINWELL_WIXL} -DMSIBUILD=${PINWELL_MSIBUILD}
            -DPYTHON=${Python3_EXECUTABLE} -DWXS=${wxs}
            -DOUTPUT=${output} -DPRODUCT_NAME=${name} -DMAKER=${PINWELL_MAKER}
            -DRELEASE=${release} -DUPGRADE_CODE=${PINWELL_UPGRADE_CODE}
            -DCOMMENTS=${PINWELL_PACKAGE_COMMENTS}
            -DFILE_VERSION=${PROJECT_VERSION} -P ${script}
    ${sign}
    WORKING_DIRECTORY ${stage}
    DEPENDS ${arg_DEPENDS} ${arg_EXE} ${wxs} ${script}
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Package.cmake
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/set_summary_times.py
    COMMENT "Building the MSI package ${output}, release ${release}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  set_property(TARGET ${target} PROPERTY PINWELL_MSI_FILE ${output})
endfunction()
