## run_test_file (name)
##
## Runs the test blocks of NAME.m and ends Octave with status 0 only when
## there were some and all passed.
function run_test_file (name)
  [passed, total] = test (name, "quiet", stdout);
  exit (double (total == 0 || passed != total));
endfunction
