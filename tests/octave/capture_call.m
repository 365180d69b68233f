## [console, message, outputs] = capture_call (f, nout, args...)
##
## Calls F with NOUT outputs as a user would and returns what the user
## sees: the console text, the message of the error raised ("" when none)
## and the outputs (a cell of NOUT).
function [console, message, outputs] = capture_call (f, nout, varargin)
  outputs = cell (1, nout);
  message = "";
  console = evalc ("try, [outputs{:}] = f (varargin{:}); catch err, message = err.message; end");
endfunction
