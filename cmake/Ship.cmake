# What the shipped Pinwell32.exe and Pinwell32.msi get beyond the plain link:
# terminal-server awareness, subsystem 6.0, the same bytes from every build of
# one commit wherever it is built, the debug symbols moved out beside the exe,
# and an Authenticode signature when the build is given a certificate.
#
# Signing: set both cache variables, for example
#   cmake --preset win32 -DPINWELL_SIGN_PKCS12=C:/keys/code.p12 \
#         -DPINWELL_SIGN_PASSWORD_FILE=C:/keys/code.pass
# and optionally PINWELL_SIGN_TIMESTAMP_URL, an RFC 3161 time-stamp server.
# Without them nothing is signed.
include_guard(GLOBAL)

# The same bytes wherever the tree is built: the source and build folders are
# named in no object or debug information (the build folder, often inside the
# source folder, is mapped last, so it wins).
if(MINGW)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")
endif()

# The name that Programs and Features and the signatures show: the product's
# and the program's, so that a search for either finds it.
set_property(GLOBAL PROPERTY PINWELL_SHIPPED_NAME "${PINWELL_PRODUCT_NAME} Pinwell32")

set(PINWELL_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file whose certificate and key sign Pinwell32.exe and Pinwell32.msi (empty: no signing)")
set(PINWELL_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of PINWELL_SIGN_PKCS12")
set(PINWELL_SIGN_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signatures (empty: no time stamp)")

if(PINWELL_SIGN_PKCS12 OR PINWELL_SIGN_PASSWORD_FILE)
  if(NOT PINWELL_SIGN_PKCS12 OR NOT PINWELL_SIGN_PASSWORD_FILE)
    message(FATAL_ERROR
            "Signing needs both PINWELL_SIGN_PKCS12 and PINWELL_SIGN_PASSWORD_FILE")
  endif()
  foreach(file ${PINWELL_SIGN_PKCS12} ${PINWELL_SIGN_PASSWORD_FILE})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "Signing: no file ${file}")
    endif()
  endforeach()
  find_program(PINWELL_OSSLSIGNCODE osslsigncode REQUIRED)
  set_property(GLOBAL PROPERTY PINWELL_SIGNING ON)
else()
  set_property(GLOBAL PROPERTY PINWELL_SIGNING OFF)
endif()

# pinwell_sign_command(<var> <file> <description>): in <var>, the COMMAND
# arguments of a custom command that signs <file> in place (SHA-256, the
# signature's description <description>), or nothing when the build signs
# nothing.
function(pinwell_sign_command var file description)
  get_property(signing GLOBAL PROPERTY PINWELL_SIGNING)
  if(NOT signing)
    set(${var} "" PARENT_SCOPE)
    return()
  endif()
  set(${var}
      COMMAND ${CMAKE_COMMAND} -DOSSLSIGNCODE=${PINWELL_OSSLSIGNCODE}
              -DPKCS12=${PINWELL_SIGN_PKCS12} -DPASSWORD_FILE=${PINWELL_SIGN_PASSWORD_FILE}
              -DTIMESTAMP_URL=${PINWELL_SIGN_TIMESTAMP_URL} -DDESCRIPTION=${description}
              -DFILE=${file} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SignFile.cmake
      PARENT_SCOPE)
endfunction()

# pinwell_ship_executable(<target>): links <target> as terminal-server aware;
# after each link moves its debug information into <file>.debug beside it,
# with a debug link to it in the exe, and then signs the exe when the build
# signs. The target's file is then the one that ships.
function(pinwell_ship_executable target)
  if(NOT MINGW)
    return()
  endif()
  # It runs in every session of a terminal server: no per-session
  # compatibility handling of its registry and INI accesses.
  target_link_options(${target} PRIVATE -Wl,--tsaware)
  # Subsystem 6.0, Windows Vista, which its imports already need. No link
  # time stamp, so that one commit always links to the same bytes.
  target_link_options(${target} PRIVATE -Wl,--major-subsystem-version,6
                      -Wl,--minor-subsystem-version,0 -Wl,--no-insert-timestamp)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "pinwell_ship_executable: no objcopy for this toolchain")
  endif()
  set(exe $<TARGET_FILE:${target}>)
  get_property(name GLOBAL PROPERTY PINWELL_SHIPPED_NAME)
  pinwell_sign_command(sign ${exe} ${name})
  # A change of the signing settings links (and so signs) again.
  set(settings ${CMAKE_CURRENT_BINARY_DIR}/${target}.signing)
  get_property(signing GLOBAL PROPERTY PINWELL_SIGNING)
  file(CONFIGURE OUTPUT ${settings}
       CONTENT "${signing} ${PINWELL_SIGN_PKCS12} ${PINWELL_SIGN_TIMESTAMP_URL}\n")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${settings})
  # The debug link names the symbol file and carries its checksum, so it is
  # made from the file that stays beside the exe. objcopy writes the time of
  # day into the PE header of what it writes, unless SOURCE_DATE_EPOCH gives
  # another: 0, as the link leaves it.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${objcopy} --only-keep-debug ${exe} ${exe}.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            ${exe}
    ${sign}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Shipping ${target}: its symbols into the .debug file beside it"
    VERBATIM)
endfunction()
