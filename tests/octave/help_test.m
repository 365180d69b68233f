## What users find beside the modules: help texts that Octave shows with
## `help`, and modules that export nothing but their entry points.

%!shared models
%! models = {"wren", "lark", "finch", "heron", "robin"};

%!test
%! ## The module is what a call runs; its .m file is what help shows.
%! for i = 1:numel (models)
%!   name = ["cellsim_" models{i}];
%!   [~, ~, ~, d] = fixture (models{i});
%!   assert (exist (name), 3);
%!   text = evalc (["help " name]);
%!   assert (! isempty (strfind (text, sprintf ("[tout, y, yS] = %s(t, y0, p, u, [reltol, abstol, maxtime], sensitivity, yS0)", name))), name);
%!   assert (! isempty (strfind (text, sprintf ("y0    initial state, %d values", d.states))), name);
%!   assert (! isempty (strfind (text, sprintf ("p     parameters, %d values", d.params))), name);
%!   assert (! isempty (strfind (text, sprintf ("%d x n", d.states * d.sens))), name);
%!   assert (! isempty (strfind (text, "ERROR: Check your parameters! Are they all doubles?")), name);
%! endfor

%!test
%! ## Exactly mexFunction and mexfilerequiredapiversion, under the version node MEX.
%! for i = 1:numel (models)
%!   file = which (["cellsim_" models{i}]);
%!   [status, listing] = system (["nm -D --defined-only --with-symbol-versions " file]);
%!   assert (status, 0);
%!   entries = sort (regexprep (strsplit (strtrim (listing), "\n"), '^[0-9a-fA-F]*\s+', ""));
%!   assert (entries, {"A MEX", "T mexFunction@@MEX", "T mexfilerequiredapiversion@@MEX"});
%! endfor
