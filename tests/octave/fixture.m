## [f, y0, p, dims] = fixture (model)
##
## The module of MODEL ("wren", "lark", ...) as a function handle, its fixture
## initial state and parameters (rows), and its dimensions.
function [f, y0, p, dims] = fixture (model)
  sizes = struct ("wren", [23 52], "lark", [23 51], "finch", [23 52], ...
                  "heron", [23 51], "robin", [20 50]);
  n = sizes.(model);
  dims = struct ("states", n(1), "params", n(2), "sens", n(1) + n(2));
  data = getenv ("CELLSIM_TEST_DATA_DIR");
  y0 = load (fullfile (data, [model "_y0.csv"]))';
  p = load (fullfile (data, [model "_p.csv"]))';
  f = str2func (["cellsim_" model]);
endfunction
