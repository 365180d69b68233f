## Calls for the leak check of valgrind_octave.sh: every way a call of a
## module can end in Octave, each made a few times. Whether each outcome is
## right is for tests/octave to say; this file only drives the paths whose
## leftovers valgrind looks for, without the memory thresholds of
## tests/octave/memory_test.m, which valgrind's own memory use breaks.

%!function ending = call_quietly (f, nout, args)
%!  outputs = cell (1, nout);
%!  ending = "returned";
%!  try
%!    if (nout == 0)
%!      evalc ("f (args{:});");
%!    else
%!      evalc ("[outputs{:}] = f (args{:});");
%!    endif
%!  catch
%!    ending = "raised";
%!  end_try_catch
%!endfunction

%!test
%! data = getenv ("CELLSIM_TEST_DATA_DIR");
%! for model = {"wren", "robin"}
%!   name = model{1};
%!   f = str2func (["cellsim_" name]);
%!   y0 = load (fullfile (data, [name "_y0.csv"]))';
%!   p = load (fullfile (data, [name "_p.csv"]))';
%!   rows_s = numel (y0) * (numel (y0) + numel (p));
%!   tol = [1e-4, 1e-8, 100];
%!   t3 = [0, 1e-4, 2e-4];
%!   calls = {
%!     ## the argument checks, in their order
%!     0, {}
%!     1, {1, y0, p, 0}
%!     2, {1, y0(1:end-1), p, 0, tol}
%!     2, {1, y0, [p 1], 0, tol}
%!     2, {1, y0, p, [], tol}
%!     2, {1, y0, p, 0, tol(1:2)}
%!     2, {single(1), y0, p, 0, tol}
%!     2, {1, y0, p, 0, int32([1 1 1])}
%!     2, {1, int8(y0), p, 0, tol}
%!     2, {[], y0, p, 0, tol}
%!     3, {[0 1], y0, p, 0, tol, 1}
%!     2, {t3, y0, p, 0, tol, 1}
%!     3, {t3, y0, p, 0, tol, 1, zeros(1, rows_s - 1)}
%!     3, {t3, y0, p, 0, tol, "a"}
%!     3, {t3, y0, p, 0, tol, []}
%!     3, {t3, y0, p, 0, tol, 1, single(zeros(1, rows_s))}
%!     2, {sparse(t3), y0, p, 0, tol}
%!     2, {t3, complex(y0, 1), p, 0, tol}
%!     3, {t3, y0, p, 0, tol, 1, sparse(zeros(1, rows_s))}
%!     2, {[1 0], y0, p, 0, tol}
%!     ## set-up and integrator failures, with outputs already made
%!     2, {1, y0, p, 0, [-1e-4, 1e-8, 100]}
%!     2, {0, y0, p, 0, tol}
%!     2, {[0, 0.01, 0.005], y0, p, 0, tol}
%!     1, {1, y0, p, 0, [1e-4, 1e-8, -1]}
%!     2, {[0 1], y0, p, 0, [1e-4, 1e-8, -1]}
%!     3, {linspace(0, 1, 100), y0, p, 0, [1e-4, 1e-8, -1], 1}
%!     3, {linspace(0, 1, 100), y0, p, 0, [1e-4, 1e-8, -1], 1, ones(rows_s, 1)}
%!     2, {1e-310, y0, p, 0, tol}
%!     2, {[0 1e-3], [NaN, y0(2:end)], p, 0, tol}
%!     3, {t3, y0, [Inf, p(2:end)], 0, tol, 1}
%!     ## Octave's own allocation failure, raised through the module's frames
%!     3, {linspace(0, 1, 1e7), y0, p, 0, tol, 1}
%!     ## normal returns, with every number of outputs
%!     0, {1e-3, y0, p, 0, tol}
%!     1, {[0 1e-3], y0, p, 0, tol}
%!     2, {t3, y0, p, 0, tol}
%!     3, {t3, y0, p, 0, tol, 0}
%!     3, {t3, y0, p, 0, tol, 1}
%!     3, {t3, y0, p, 0, tol, 1.5, zeros(1, 2 * rows_s), "ignored"}
%!     2, {t3, y0, p, @sin, tol}
%!     2, {t3, y0, p, {0}, tol}
%!     ## ranges, which Octave turns into matrices when their data is read
%!     2, {0:1e-4:3e-4, y0, p, 0, tol}
%!     2, {0:1e-4:1e-4, y0, p, 0, tol}
%!     ## wall-clock time-outs: the second boundary passes within the run
%!     2, {linspace(0, 100, 10000), y0, p, 0, [1e-4, 1e-8, 0]}
%!     2, {[0 100], y0, p, 0, [1e-4, 1e-8, 0]}
%!   };
%!   endings = {};
%!   for k = 1:rows (calls)
%!     [nout, args] = calls{k, :};
%!     for r = 1:2
%!       endings{end+1} = call_quietly (f, nout, args);
%!     endfor
%!   endfor
%!   ## Both kinds of ending were reached.
%!   assert (any (strcmp (endings, "returned")) && any (strcmp (endings, "raised")));
%! endfor
