# Signs one file in place with Authenticode (SHA-256), for cmake/Ship.cmake:
#
#   cmake -DOSSLSIGNCODE=<osslsigncode> -DPKCS12=<file.p12> -DPASSWORD_FILE=<file>
#         [-DTIMESTAMP_URL=<url>] -DDESCRIPTION=<text> -DFILE=<file> -P SignFile.cmake
#
# The signed file is written beside the original and then replaces it, so a
# failed signing leaves the unsigned file and fails the build.
foreach(name OSSLSIGNCODE PKCS12 PASSWORD_FILE DESCRIPTION FILE)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "SignFile.cmake: ${name} is not set")
  endif()
endforeach()

set(signed ${FILE}.signed)
file(REMOVE ${signed})
set(args sign -pkcs12 ${PKCS12} -readpass ${PASSWORD_FILE} -h sha256 -n ${DESCRIPTION}
    -in ${FILE} -out ${signed})
if(TIMESTAMP_URL)
  list(APPEND args -ts ${TIMESTAMP_URL})
endif()
execute_process(COMMAND ${OSSLSIGNCODE} ${args} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS ${signed})
  file(REMOVE ${signed})
  message(FATAL_ERROR "Signing ${FILE} failed:\n${output}")
endif()
file(RENAME ${signed} ${FILE})
message(STATUS "Signed ${FILE}")
