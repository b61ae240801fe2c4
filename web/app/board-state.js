// The board's state that the modules below it read: its columns and the
// scan revision. board.js assigns both; nothing here draws.

export let columns = new Map(); // source id -> { source, node, demo, error, loading, ... }

// Raised whenever the board starts anew or its folder changes under it (or
// is about to, in a cleanup deletion): a scan answer made under an older
// revision belongs to a board that has gone and is dropped.
export let scanRevision = 0;

export function setColumns(next) {
  columns = next;
}

export function raiseScanRevision() {
  scanRevision++;
}

// A column can outlive its board (a new session or folder): answers for it
// are then dropped.
export function isCurrentColumn(column) {
  return columns.get(column.source.id) === column;
}
