// Turns the edges of a PWM tone pin into tones, as the RP2040 back end makes them: each tone a
// run of whole periods, each period a high half and a low half whose lengths repeat exactly.
// Where a tone follows another, the half in progress goes on into the new tone's first half,
// one long half that belongs to neither: a run starts where the halves repeat again, and its
// start is its first edge less the length of the half that edge ends, which is where its edges
// say its first period began. After silence, a run starts at its first edge, a rising one.
// Edges that fall in no run are stray: a cut wave, or a pulse added.
//
// decodeWave(edges) takes [{ns, high}] in order and gives {runs, strayEdges}; each run has
// startNs, hertz, highNs (the high half), firstNs and lastNs (its first and last edge), and
// firstHigh (whether its first edge rises).

// The emulator times edges exactly (in nanoseconds, as floating point); a half that differs by
// more than this is another.
const SAME_NS = 1;

export function decodeWave(edges) {
  const halves = [];
  for (let i = 0; i + 1 < edges.length; i++) halves.push(edges[i + 1].ns - edges[i].ns);
  const repeats = (i) => Math.abs(halves[i] - halves[i - 2]) <= SAME_NS;
  const runs = [];
  let strayEdges = 0;
  let i = 0;
  let afterRun = false; // edge i ends a run's last half: its next half is the long one
  while (i < edges.length) {
    // A run needs three halves, the third the length of the first.
    if (i + 3 < edges.length && repeats(i + 2)) {
      let last = i + 3;
      while (last + 1 < edges.length && repeats(last)) last++;
      runs.push(makeRun(edges, halves, i, last));
      i = last;
      afterRun = true;
      continue;
    }
    if (!afterRun) strayEdges++;
    afterRun = false;
    i++;
  }
  return { runs, strayEdges };
}

// The run of edges first..last: halves first..last-1 repeat with a period of two.
function makeRun(edges, halves, first, last) {
  const periods = Math.floor((last - first) / 2);
  const periodNs = (edges[first + 2 * periods].ns - edges[first].ns) / periods;
  // The half after the first edge, and the one before it, which the first edge ends.
  const [after, before] = [halves[first], halves[first + 1]];
  return {
    startNs: edges[first].ns - before,
    hertz: 1e9 / periodNs,
    highNs: edges[first].high ? after : before,
    firstNs: edges[first].ns,
    firstHigh: edges[first].high,
    lastNs: edges[last].ns,
  };
}
