# Included by CTest ahead of the discovered GoogleTest cases (qj_discover_tests):
# a case is skipped by its exit status alone (SKIP_RETURN_CODE), never by its
# output. gtest_discover_tests gives each case SKIP_REGULAR_EXPRESSION
# "\[  SKIPPED \]", which would tell a case that skipped and then failed at
# its exit (a leak the sanitizer found, say) as skipped; CTest adds to that
# property rather than replacing it, so the pair is dropped on the way in.
# The other arguments go on as they came, each whole (a value may hold ";").
include_guard(GLOBAL)
function(set_tests_properties)
  set(arguments "")
  set(skip -1)
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    if(ARGV${i} STREQUAL "SKIP_REGULAR_EXPRESSION")
      math(EXPR skip "${i} + 1")
    elseif(NOT i EQUAL skip)
      string(APPEND arguments " [==[${ARGV${i}}]==]")
    endif()
  endforeach()
  cmake_language(EVAL CODE "_set_tests_properties(${arguments})")
endfunction()
