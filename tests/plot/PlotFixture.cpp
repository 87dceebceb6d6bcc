/*
 * Prepares by hand what the drawing code reads, so a test can draw without running a task. The
 * functions share one ProblemState and RunContext, and order counts: the settings supply Qmin,
 * Qmax and the bound texts from which the mapping is computed, and rc.locale must be set before
 * that. Snapshots go through s.GrafFile, which stays open between calls.
 */
#include "PlotFixture.h"

void FillPlotSettings(ProblemState& s) {
  s.FlCol = 15;
  s.BcCol = 17;
  s.SNCol = 20;
  s.ImyaQ = "lam";
  s.NDIM = 2;
  s.NDop = 1;
  s.Qmin = 0;
  s.Qmax = 1;
  s.Qsolv = 0.5;
  s.MGr1 = 2;
  s.Ncr1[1] = 1;
  s.Name1[1] = "u";
  s.Ymin1[1] = "-1.5";
  s.Ymax1[1] = "5.0";
  s.Ncr1[2] = 2;
  s.Name1[2] = "v";
  s.Ymin1[2] = "1.5";
  s.Ymax1[2] = "10.0";
  s.MGrD = 1;
  s.Ndr1[1] = 1;
  s.NameD[1] = "w";
  s.YminD[1] = "0.0";
  s.YmaxD[1] = "2.0";
  s.MGrB = 1;
  s.NameB[1] = "max u";
  s.YminB[1] = "0.0";
  s.YmaxB[1] = "6.0";
}

void SetLayoutAndMapping(ProblemState& s, RunContext& rc) {
  s.ProfLeft = 30;
  s.ProfRight = 382;
  rc.BifLeft = 422;
  rc.BifRight = 774;
  rc.PlotTop = 26;
  rc.PlotBottom = 452;
  rc.GridDX = 88;
  rc.GridDY = 85;
  rc.LegendTop = 478;
  rc.BifTextLeft = 405;
  s.BifScaleX = 352.0 / (s.Qmax - s.Qmin);
  s.BifOffsetX = 422 - s.BifScaleX * s.Qmin;
  for (int i = 1; i <= s.MGrB; ++i) {
    const double ymin = rc.locale->TextToReal(s.YminB[i]);
    const double ymax = rc.locale->TextToReal(s.YmaxB[i]);
    // The scale is negative because rows grow downwards. Bounds 0.0 and 6.0 give scale -71 and
    // offset 452, so 6.0 lands on row 26, the plot top. Equal bounds would divide by zero.
    s.BifScaleY[i] = -426.0 / (ymax - ymin);
    s.BifOffsetY[i] = 452 - s.BifScaleY[i] * ymin;
  }
}

void SizeHistories(ProblemState& s, RunContext& rc, int steps, int nodes) {
  s.Nmax = nodes - 1;  // the mesh capacity, which bounds a snapshot's node count
  s.NM5 = nodes;
  Resize(s.BifQ, steps + 2);
  Resize(s.BifY1, steps + 2);
  Resize(s.BifY2, steps + 2);
  Resize(rc.ProfNodes, nodes + 1);
  rc.ProfValues.Resize(7, nodes + 1);
}

void WriteSnapshot(ProblemState& s, const fs::path& dir, const std::vector<double>& nodes,
                   const std::vector<SnapshotBlock>& blocks) {
  TextWriter& f = s.GrafFile;
  if (!f.IsOpen()) f.Open(dir / "Graf_.rsl", "Graf_.rsl");
  // Starts the same open file again; the Flush below cuts it to the new length, so a shorter
  // snapshot leaves no old lines behind.
  f.Rewrite();
  f.WriteLine("MST");
  f.WriteLine(std::to_string(nodes.size()));
  f.WriteLine("XS");
  for (double x : nodes) f.WriteLine(FormatReal(x));
  for (const auto& [heading, values] : blocks) {
    f.WriteLine(heading);
    for (double v : values) f.WriteLine(FormatReal(v));
  }
  f.Flush();
}
