// Row 6: GNU Octave's ode15s on the benchmark's transcription of the model
// (bench/octave/wren_rhs.m) against cellsim_wren.
#include "child.h"
#include "gateway/user_data.h"
#include "rows.h"

#include <nvector/nvector_serial.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// States along the trajectory (every so many output points) and the
// model's derivatives there, for the Octave side to compare with; returns
// how many.
int writeTranscriptionCheck(const Bench& b, const ModuleRun& run) {
  const size_t columns = run.states.size() / numStates;
  const size_t stride = std::max<size_t>(1, columns / 50);
  std::vector<double> states, derivs;
  SUNContext context = nullptr;
  SUNContext_Create(nullptr, &context);
  N_Vector ydot = N_VNew_Serial(numStates, context);
  std::vector<double> p = b.fixture.p;
  double u = 0;
  UserData data{&u, p.data()};
  for (size_t k = 0; k < columns; k += stride) {
    std::vector<double> state(run.states.begin() + static_cast<long>(k * numStates),
                              run.states.begin() + static_cast<long>((k + 1) * numStates));
    N_Vector y = N_VMake_Serial(numStates, state.data(), context);
    wren::rhs(0, y, ydot, &data);
    N_VDestroy(y);
    states.insert(states.end(), state.begin(), state.end());
    derivs.insert(derivs.end(), N_VGetArrayPointer(ydot), N_VGetArrayPointer(ydot) + numStates);
  }
  N_VDestroy(ydot);
  SUNContext_Free(&context);
  writeMatrix(b.work + "/check_states.txt", states, numStates);
  writeMatrix(b.work + "/check_derivs.txt", derivs, numStates);
  return static_cast<int>(states.size() / numStates);
}

}  // namespace

void rowPeer(Bench& b) {
  const Config& c = b.c;
  Line l;
  l.row = "6";
  l.measure = "peer: Octave ode15s on bench/octave/wren_rhs.m / cellsim_wren called from Octave";
  const std::vector<double> times = grid(0, c.span6, c.dt);
  l.inputs = "wren fixture; fixed times 0:" + fmt("%g", c.dt * 1e3) + " ms:" + fmt("%g", c.span6) + " s (" +
             std::to_string(times.size()) + " points" + (c.span6 >= 0.5 ? ", one action potential" : "") +
             "); " + tolText(c.reltol6, c.abstol6) +
             " for both (ode15s: odeset RelTol/AbsTol, other options default)";
  if (b.o.octave.empty()) {
    l.note = "skipped: octave-cli not found";
    b.lines.push_back(l);
    return;
  }
  // The module's trajectory and time in the stand-in host, and states
  // along it for checking the transcription.
  const ModuleArguments args = b.moduleArgs(times, c.reltol6, c.abstol6);
  std::vector<double> tHost;
  ModuleRun hostRun;
  for (int r = 0; r < c.reps6; ++r) {
    hostRun = callModule(b.wren, args);
    tHost.push_back(hostRun.seconds);
  }
  // A tight run of the module as the reference for both trajectories.
  ModuleArguments tight = args;
  tight.reltol = 1e-10;
  tight.abstol = 1e-12;
  const ModuleRun reference = callModule(b.wren, tight);
  writeMatrix(b.work + "/times.txt", times, 1);
  const int checkStates = writeTranscriptionCheck(b, hostRun);

  std::vector<std::string> argv = {b.o.octave,
                                   "--norc",
                                   "--no-gui",
                                   "--quiet",
                                   "--no-window-system",
                                   b.o.octaveScripts + "/peer_ode15s.m",
                                   b.o.data,
                                   b.work,
                                   fmt("%.17g", c.reltol6),
                                   fmt("%.17g", c.abstol6),
                                   std::to_string(c.reps6)};
  if (b.octaveModuleRuns()) argv.push_back(b.o.octaveModules);
  const ChildResult oct = runChild(argv, b.o.out + "/octave.log");
  if (oct.exitCode != 0 || valueOf(oct.output, "ode15s_median").empty())
    throw std::runtime_error("the Octave peer run failed; see octave.log");

  const double maxRel = std::stod(valueOf(oct.output, "transcription_max_rel"));
  if (!(maxRel <= 1e-10))
    b.fail("row 6: the Octave transcription differs from model/ (" + fmt("%.3g", maxRel) + " relative)");
  const double odeSeconds = std::stod(valueOf(oct.output, "ode15s_median"));
  const std::vector<double> odeV = readValues(b.work + "/ode15s_V.txt", times.size());
  double maxDv = 0, odeError = 0, moduleError = 0;
  for (size_t k = 0; k < times.size(); ++k) {
    const double vModule = hostRun.states[k * numStates], vReference = reference.states[k * numStates];
    maxDv = std::max(maxDv, std::fabs(odeV[k] - vModule) * 1e3);
    odeError = std::max(odeError, std::fabs(odeV[k] - vReference) * 1e3);
    moduleError = std::max(moduleError, std::fabs(vModule - vReference) * 1e3);
  }

  l.reps = std::to_string(c.reps6) + " each";
  const std::string check = "transcription checked against wren::rhs at " + std::to_string(checkStates) +
                            " states along the trajectory: max relative difference " + fmt("%.1e", maxRel) +
                            "; against cellsim_wren at reltol 1e-10 / abstol 1e-12, max |ΔV| of ode15s " +
                            fmt("%.3g", odeError) + " mV, of cellsim_wren " + fmt("%.3g", moduleError) + " mV";
  if (b.octaveModuleRuns()) {
    const double modSeconds = std::stod(valueOf(oct.output, "module_median"));
    const double dvOctave = std::stod(valueOf(oct.output, "max_dV_mV"));
    // Both builds run the same machine code on the numbers.
    const std::vector<double> octaveV = readValues(b.work + "/module_V.txt", times.size());
    for (size_t k = 0; k < times.size(); ++k)
      if (octaveV[k] != hostRun.states[k * numStates]) {
        b.fail("row 6: cellsim_wren gives another trajectory in Octave than in the stand-in host");
        break;
      }
    l.median = "ode15s " + fmtTime(odeSeconds) + ", cellsim_wren from Octave " + fmtTime(modSeconds);
    l.ratio = fmt("%.0f", odeSeconds / modSeconds) + " × faster; max |ΔV| " + fmt("%.3g", dvOctave) + " mV";
    l.note = check + "; ratio of medians within one Octave process";
    b.chartRatios.push_back({"ode15s / module", odeSeconds / modSeconds});
  } else {
    l.median = "ode15s " + fmtTime(odeSeconds) + ", cellsim_wren in the stand-in host " + fmtTime(median(tHost));
    l.ratio = fmt("%.0f", odeSeconds / median(tHost)) + " × faster (vs stand-in host); max |ΔV| " +
              fmt("%.3g", maxDv) + " mV";
    l.note = "cellsim_wren from Octave: " + b.octaveSkipped() +
             "; speed ratio taken against the stand-in host instead, trajectory compared with its output; " +
             check;
    b.chartRatios.push_back({"ode15s / module (host)", odeSeconds / median(tHost)});
  }
  b.lines.push_back(l);
}

}  // namespace bench
