# The MSI package of Pinwell32.exe, built with wixl from Pinwell32.wxs, then
# given with msibuild what wixl does not write.
find_program(PINWELL_WIXL wixl REQUIRED)
find_program(PINWELL_MSIBUILD msibuild REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Ship.cmake)

# pinwell_add_msi(<target> <output.msi> <version>): a target, built by
# default, that makes <output.msi> from the built Pinwell32.exe with the
# product values of CMakeLists.txt and the four-field <version>, signed when
# the build signs (cmake/Ship.cmake). The target's property PINWELL_MSI_FILE
# names <output.msi>.
function(pinwell_add_msi target output version)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "pinwell_add_msi: ${version} is not a four-field version")
  endif()
  set(wxs ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Pinwell32.wxs)
  math(EXPR next_build "${CMAKE_MATCH_3} + 1")
  set(next "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_build}")
  get_property(name GLOBAL PROPERTY PINWELL_SHIPPED_NAME)
  # SQL on the package that wixl built, for what wixl does not write:
  #  - the File table's version and language of Pinwell32.exe, those of its
  #    version information (the project's version, French), so that Windows
  #    Installer treats it as a versioned file; this package's <version> may
  #    differ (a rebuild of the same exe);
  #  - the short names of the file and of its folder (Norvane is one);
  #  - the event source's key removed whole on uninstall: a Registry row named
  #    "-" with no value.
  set(event_source "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Pinwell32")
  set(fixes
      "UPDATE `File` SET `Version` = '${PROJECT_VERSION}', `Language` = '1036', `FileName` = 'PINWEL~1.EXE|Pinwell32.exe' WHERE `File` = 'Pinwell32.exe'"
      "UPDATE `Directory` SET `DefaultDir` = 'PINWEL~1|Pinwell32' WHERE `Directory` = 'INSTALLFOLDER'"
      "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('EventSourceKey', 2, '${event_source}', '-', 'Program')")
  list(TRANSFORM fixes PREPEND "-q;")
  pinwell_sign_command(sign ${output} ${name})
  # wixl takes in files by paths relative to its working folder only: the
  # executable and the icon are staged there under fixed names.
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}.stage)
  file(MAKE_DIRECTORY ${stage})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Pinwell32> ${stage}/Pinwell32.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_PROPERTY:Pinwell32,PINWELL_ICON_FILE>
            ${stage}/Pinwell32.ico
    COMMAND ${PINWELL_WIXL} --arch x86
            -D ProductName=${name} -D Manufacturer=${PINWELL_MAKER}
            -D ProductVersion=${version} -D NextBuild=${next}
            -D Exe=Pinwell32.exe -D Icon=Pinwell32.ico
            -o ${output} ${wxs}
    COMMAND ${PINWELL_MSIBUILD} ${output} ${fixes}
    ${sign}
    WORKING_DIRECTORY ${stage}
    DEPENDS Pinwell32 ${wxs} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Package.cmake
    COMMENT "Building the MSI package ${output}, version ${version}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  set_property(TARGET ${target} PROPERTY PINWELL_MSI_FILE ${output})
endfunction()
