// Reads treemap layouts made by `pulvo-bench squarify` (one JSON object per
// line on standard input), lays out the same values in the same rectangles
// with d3-hierarchy's treemapSquarify at ratio 1 (no padding, no rounding) and
// compares them:
// - which values share a row (or column), case by case; every difference is
//   printed with its input;
// - every rectangle's corners, within a relative 1e-9.
// Exit status 0 when everything agrees, 1 otherwise.
import { hierarchy, treemapResquarify, treemapSquarify } from "d3-hierarchy";
import { createInterface } from "node:readline";
import { writeFileSync } from "node:fs";

const tolerance = 1e-9;
const tile = treemapSquarify.ratio(1);
// On a fresh node it lays out exactly as treemapSquarify and keeps its rows,
// which the plain tiler does not hand out.
const tileKeepingRows = treemapResquarify.ratio(1);
const differencesFile = process.argv[2];

function layout(tiler, values, x, y, w, h) {
  const root = hierarchy({ children: values.map((value) => ({ value })) }).sum((d) => d.value ?? 0);
  tiler(root, x, y, x + w, y + h);
  return root;
}

let cases = 0, rectangles = 0, worst = 0, worstOfArea = 0, rowDifferences = 0, mismatches = 0;
let unsortedCases = 0, mismatchesUnsorted = 0, largestDiffering = 0;
const differences = [];
const lines = createInterface({ input: process.stdin, crlfDelay: Infinity });
for await (const line of lines) {
  if (!line.trim()) continue;
  const { values, rect, rects, rows } = JSON.parse(line);
  ++cases;
  const [x, y, w, h] = rect;
  const theirs = layout(tile, values, x, y, w, h).children.map((n) => [n.x0, n.y0, n.x1, n.y1]);
  const withRows = layout(tileKeepingRows, values, x, y, w, h);
  if (JSON.stringify(withRows.children.map((n) => [n.x0, n.y0, n.x1, n.y1])) !== JSON.stringify(theirs))
    throw new Error(`the two d3 tilers disagree in case ${cases}`);
  const ours = rects.map(([rx, ry, rw, rh]) => [rx, ry, rx + rw, ry + rh]);

  const ourRows = rows;
  const theirRows = withRows._squarify.map((row) => row.children.length);
  if (ourRows.join() !== theirRows.join()) {
    ++rowDifferences;
    differences.push({ values, rect, ourRows, theirRows });
    console.log(`rows differ in case ${cases}: ours ${JSON.stringify(ourRows)}, d3 ${JSON.stringify(theirRows)}`);
    console.log(`  input: ${JSON.stringify({ values, rect })}`);
    continue;
  }
  const scale = Math.max(Math.abs(x) + w, Math.abs(y) + h);
  const sorted = values.every((v, i) => i === 0 || v <= values[i - 1]);
  if (!sorted) ++unsortedCases;
  for (let i = 0; i < ours.length; ++i) {
    ++rectangles;
    for (let k = 0; k < 4; ++k) {
      const a = ours[i][k], b = theirs[i][k];
      const magnitude = Math.max(Math.abs(a), Math.abs(b), tolerance * scale);
      const relative = Math.abs(a - b) / magnitude;
      if (relative > worst) worst = relative;
      worstOfArea = Math.max(worstOfArea, Math.abs(a - b) / scale);
      if (!(relative <= tolerance)) {
        ++mismatches;
        if (!sorted) ++mismatchesUnsorted;
        largestDiffering = Math.max(largestDiffering, Math.max(ours[i][2] - ours[i][0], ours[i][3] - ours[i][1]) / scale);
        console.log(`rectangle ${i} of case ${cases} differs: ours ${JSON.stringify(ours[i])}, d3 ${JSON.stringify(theirs[i])}`);
        console.log(`  input: ${JSON.stringify({ values, rect })}`);
        break;
      }
    }
  }
}
if (differencesFile) writeFileSync(differencesFile, differences.map((d) => JSON.stringify(d)).join("\n") + "\n");
console.log(`cases: ${cases} (${unsortedCases} not sorted largest first); cases whose rows differ: ${rowDifferences}`);
console.log(`rectangles compared: ${rectangles}; beyond a relative ${tolerance}: ${mismatches} ` +
            `(${mismatchesUnsorted} of them in unsorted cases)`);
console.log(`largest relative difference of a coordinate: ${worst.toExponential(3)}; ` +
            `largest difference relative to the area's size: ${worstOfArea.toExponential(3)}`);
if (mismatches) console.log(`every differing rectangle's longer side is at most ${largestDiffering.toExponential(3)} of the area's size`);
process.exit(rowDifferences || mismatches ? 1 : 0);
