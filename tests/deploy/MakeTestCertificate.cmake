# A throwaway code-signing certificate for the signing test, made with openssl
# in DIR: cert.pem (the self-signed certificate, which the test trusts as its
# own root), cert.p12 (certificate and key, protected by the password in
# password). Never a certificate that signs anything outside the test.
#
#   cmake -DOPENSSL=<openssl> -DDIR=<folder> -P MakeTestCertificate.cmake
foreach(name OPENSSL DIR)
  if(NOT ${name})
    message(FATAL_ERROR "MakeTestCertificate.cmake: ${name} is not set")
  endif()
endforeach()

file(MAKE_DIRECTORY ${DIR})
string(RANDOM LENGTH 24 password)
file(WRITE ${DIR}/password "${password}\n")
function(run)
  execute_process(COMMAND ${OPENSSL} ${ARGN} WORKING_DIRECTORY ${DIR} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed:\n${output}")
  endif()
endfunction()
run(req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 3650
    -subj "/CN=Pinwell32 throwaway test signer"
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning")
run(pkcs12 -export -inkey key.pem -in cert.pem -out cert.p12 -passout file:password)
file(REMOVE ${DIR}/key.pem)
