#!/usr/bin/env node
// The npm xlsx peer of bench_XlsxRoadBench: xlsx 0.18.5 turns a workbook into delimited
// text as a program would, with readFile and sheet_to_csv of the first sheet.
//
// Prints one line: the seconds taken by the read and the text (node's start and the
// module's load left out), the number of cells the sheet holds and the size of the text.
//
// The module is not part of this repository: install it in a folder of its own
// (npm install xlsx@0.18.5) and pass that folder.
// Run:  node npm_xlsx_peer.js MODULE_FOLDER FILE.xlsx
'use strict';
const path = require('path');

function main() {
  if (process.argv.length !== 4) {
    console.error('usage: node npm_xlsx_peer.js MODULE_FOLDER FILE.xlsx');
    process.exit(2);
  }
  const XLSX = require(path.join(path.resolve(process.argv[2]), 'node_modules', 'xlsx'));
  if (XLSX.version !== '0.18.5') console.error('note: xlsx ' + XLSX.version + ', not 0.18.5');
  const start = process.hrtime.bigint();
  const book = XLSX.readFile(process.argv[3]);
  const sheet = book.Sheets[book.SheetNames[0]];
  const text = XLSX.utils.sheet_to_csv(sheet);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  let cells = 0;
  for (const key in sheet) if (key[0] !== '!') ++cells;
  console.log(seconds.toFixed(6) + ' ' + cells + ' ' + text.length);
}

main();
