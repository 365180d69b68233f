## For the same call, the Octave build of every module gives exactly the
## bits that the stand-in host's build gave (recorded by
## stand_in_reference.cpp): times, states and sensitivities.

%!function [args, outputs] = read_recorded_call (file)
%!  fid = fopen (file, "r");
%!  unwind_protect
%!    args = cell (1, fread (fid, 1, "int64=>double"));
%!    for i = 1:numel (args)
%!      args{i} = fread (fid, fread (fid, 1, "int64=>double"), "double=>double")';
%!    endfor
%!    outputs = cell (1, fread (fid, 1, "int64=>double"));
%!    for i = 1:numel (outputs)
%!      shape = fread (fid, 2, "int64=>double")';
%!      outputs{i} = reshape (fread (fid, prod (shape), "double=>double"), shape);
%!    endfor
%!  unwind_protect_cleanup
%!    fclose (fid);
%!  end_unwind_protect
%!endfunction

%!test
%! folder = getenv ("CELLSIM_REFERENCE_DIR");
%! files = dir (fullfile (folder, "*.bin"));
%! ## Five modules, three kinds of run each.
%! assert (numel (files), 15);
%! for i = 1:numel (files)
%!   [args, expected] = read_recorded_call (fullfile (folder, files(i).name));
%!   g = str2func (["cellsim_" strtok(files(i).name, "_")]);
%!   actual = cell (size (expected));
%!   [actual{:}] = g (args{:});
%!   for j = 1:numel (expected)
%!     where = sprintf ("%s, output %d", files(i).name, j);
%!     assert (isequal (size (actual{j}), size (expected{j})), "%s: size differs", where);
%!     bits = typecast (actual{j}(:), "uint64") == typecast (expected{j}(:), "uint64");
%!     first = find (! bits, 1);
%!     assert (isempty (first), sprintf ("%s: element %d differs, %.17g instead of %.17g", ...
%!             where, first, actual{j}(max ([first 1])), expected{j}(max ([first 1]))));
%!   endfor
%! endfor
