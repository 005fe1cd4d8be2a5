# Makes the test PKI with openssl: cmake -DOPENSSL=... -DDIR=... -DDOMAIN=... -P make_pki.cmake
#   ca.pem                    test CA (P-256)
#   server.pem/.key           every name of DOMAIN, localhost and 127.0.0.1, signed by the test CA;
#                             also hosts only alike DOMAIN, so that a client that trusts one
#                             is seen reaching the service
#   wrong-host.pem/.key       signed by the test CA for another host only
#   other-ca.pem              a second CA
#   other-server.pem/.key     the names of server.pem, signed by the second CA
#   expired.pem/.key          the names of server.pem, signed by the test CA, expired
#                             the day before it was made
# Subject names stay short: the XMPP library keeps only 64 bytes of them.
file(MAKE_DIRECTORY ${DIR})

function(run)
  execute_process(COMMAND ${OPENSSL} ${ARGN} WORKING_DIRECTORY ${DIR}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed: ${error}")
  endif()
endfunction()

function(make_ca name subject)
  run(req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650
      -keyout ${name}.key -out ${name}.pem -subj ${subject}
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign)
endfunction()

# An extra argument is the days of validity (default 3650; -1 makes it expired).
function(make_server name ca serial subject names)
  set(days 3650)
  if(ARGC GREATER 5)
    set(days ${ARGV5})
  endif()
  run(req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ${name}.key
      -out ${name}.csr -subj ${subject} -addext subjectAltName=${names}
      -addext basicConstraints=critical,CA:FALSE -addext extendedKeyUsage=serverAuth)
  run(x509 -req -in ${name}.csr -CA ${ca}.pem -CAkey ${ca}.key -set_serial ${serial}
      -days ${days} -copy_extensions copyall -out ${name}.pem)
  file(REMOVE ${DIR}/${name}.csr)
endfunction()

set(names "DNS:${DOMAIN},DNS:*.${DOMAIN},DNS:*.channel.${DOMAIN},DNS:localhost,IP:127.0.0.1")
string(APPEND names ",DNS:evil${DOMAIN},DNS:${DOMAIN}.evil.example,DNS:tracker.example")
make_ca(ca "/CN=Brixo Test CA")
make_ca(other-ca "/CN=Brixo Other CA")
make_server(server ca 1001 "/CN=${DOMAIN}" ${names})
make_server(wrong-host ca 1002 "/CN=wrong.invalid" "DNS:wrong.invalid")
make_server(other-server other-ca 1003 "/CN=${DOMAIN}" ${names})
make_server(expired ca 1004 "/CN=${DOMAIN}" ${names} -1)
