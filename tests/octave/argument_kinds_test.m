## Arrays of the kinds that the class checks alone let through: sparse and
## complex arrays where numbers are read are refused with their own texts,
## and a u without numeric data (a function handle, an object, a cell, a
## struct) runs as u = 0 does.

%!shared models, t3, tol, sparse_text, complex_text
%! models = {"wren", "lark", "finch", "heron", "robin"};
%! t3 = [0, 0.005, 0.01];
%! tol = [1e-6, 1e-6, 100];
%! sparse_text = ["ERROR: Sparse arrays are not accepted: pass full(...) for t, y0, p, " ...
%!                "the tolerance vector, the sensitivity switch and yS0."];
%! complex_text = ["ERROR: Complex arrays are not accepted: pass real(...) for t, y0, p, " ...
%!                 "the tolerance vector, the sensitivity switch and yS0."];

%!function same_bits (a, b, where)
%!  assert (size (a), size (b));
%!  assert (typecast (a(:), "uint64"), typecast (b(:), "uint64"), where);
%!endfunction

%!test
%! ## Each argument whose numbers are read, sparse and complex; a zero
%! ## imaginary part made with complex () still counts.
%! for i = 1:numel (models)
%!   [g, y0, p, d] = fixture (models{i});
%!   y0z = y0;
%!   y0z(5) = 0;
%!   yS0 = zeros (1, d.states * d.sens);
%!   cases = {
%!     2, {sparse(t3), y0, p, 0, tol},                     sparse_text
%!     2, {t3 + 1i, y0, p, 0, tol},                        complex_text
%!     2, {t3, sparse(y0z), p, 0, tol},                    sparse_text
%!     2, {t3, complex(y0, 1), p, 0, tol},                 complex_text
%!     2, {t3, y0, sparse(p), 0, tol},                     sparse_text
%!     2, {t3, y0, complex(p, 0), 0, tol},                 complex_text
%!     2, {t3, y0, p, 0, sparse(tol)},                     sparse_text
%!     2, {t3, y0, p, 0, tol + 1i},                        complex_text
%!     3, {t3, y0, p, 0, tol, sparse(1)},                  sparse_text
%!     3, {t3, y0, p, 0, tol, sparse(0)},                  sparse_text
%!     3, {t3, y0, p, 0, tol, 1 + 1i},                     complex_text
%!     3, {t3, y0, p, 0, tol, 1, sparse(yS0)},             sparse_text
%!     3, {t3, y0, p, 0, tol, 1, complex(yS0, 0)},         complex_text
%!     ## Among the other checks: after the lengths, t before the others.
%!     2, {sparse(t3), single(y0), p, 0, tol},             sparse_text
%!     2, {t3, single(y0), sparse(p), 0, tol},             "ERROR: Check your parameters! Are they all doubles?"
%!     2, {t3, y0, p, 0, sparse([1e-6, 1e-6])},            "ERROR: Tolerance vector should be of the form [ relative tolerance, absolute tolerance, maximal time allowed for integration in seconds ]"
%!   };
%!   for k = 1:rows (cases)
%!     [console, message] = capture_call (g, cases{k, 1}, cases{k, 2}{:});
%!     where = sprintf ("%s, case %d", models{i}, k);
%!     assert (message, ["cellsim_" models{i} ": " cases{k, 3}], where);
%!     assert (console, "", where);
%!   endfor
%!   ## A sparse y0 of the wrong length gives the length line.
%!   [console, message] = capture_call (g, 2, t3, sparse ([y0z 0]), p, 0, tol);
%!   assert (console, sprintf ("ERROR: Initial condition vector has incorrect length! Expected %d, found %d", ...
%!                             d.states, d.states + 1));
%!   assert (strtrim (message), "");
%! endfor

%!test
%! ## yS0 is not read with the switch off, and u is never tested.
%! [f, y0, p, d] = fixture ("wren");
%! [t1, y1] = f (t3, y0, p, 0, tol);
%! [t2, y2, ~] = f (t3, y0, p, 0, tol, 0, sparse (zeros (1, d.states * d.sens)));
%! same_bits (t2, t1, "times");
%! same_bits (y2, y1, "states");
%! for u = {sparse(0), 1i, "a", true, int8(3)}
%!   [t2, y2] = f (t3, y0, p, u{1}, tol);
%!   same_bits (t2, t1, class (u{1}));
%!   same_bits (y2, y1, class (u{1}));
%! endfor

%!test
%! ## u without numeric data, in all five modules: the numbers of u = 0.
%! inputs = {@sin, @(t) 0, containers.Map(), {0}, struct("a", 0)};
%! for i = 1:numel (models)
%!   [g, y0, p] = fixture (models{i});
%!   [t0, y0ref] = g (t3, y0, p, 0, tol);
%!   for k = 1:numel (inputs)
%!     where = sprintf ("%s, u of class %s", models{i}, class (inputs{k}));
%!     [t1, y1] = g (t3, y0, p, inputs{k}, tol);
%!     same_bits (t1, t0, where);
%!     same_bits (y1, y0ref, where);
%!   endfor
%! endfor

%!test
%! ## The other kinds of run with a function handle as u.
%! [f, y0, p] = fixture ("wren");
%! [t0, y0ref] = f ([0, 0.002], y0, p, 0, tol);
%! [t1, y1] = f ([0, 0.002], y0, p, @sin, tol);
%! same_bits (t1, t0, "free-step times");
%! same_bits (y1, y0ref, "free-step states");
%! same_bits (f (0.002, y0, p, @sin, tol), f (0.002, y0, p, 0, tol), "single time");
%! tight = [1e-8, 1e-8, 100];
%! [t0, y0ref, s0] = f ([0, 1e-4, 2e-4], y0, p, 0, tight, 1);
%! [t1, y1, s1] = f ([0, 1e-4, 2e-4], y0, p, @sin, tight, 1);
%! same_bits (y1, y0ref, "sensitivity run, states");
%! same_bits (s1, s0, "sensitivity run, sensitivities");
