// The board's functions (and the ranked list's) that the modules below it
// call: board.js fills them in when it loads, so that no module it imports
// has to import it back.

export const hooks = {
  afterAnalysis: null, // a requested analysis ended
  analyze: null, // requests the analyses of a group of columns
  drawColumn: null, // one column's marks changed
  drawFiltered: null, // the filters changed
  fillColumns: null, // columns came near the screen or were restored
  refreshBest: null, // the ranked list; true when what it ranks changed
  refreshSources: null, // scans the folder now
  setSources: null, // the folder's demo list is known
};
