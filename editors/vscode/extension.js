// The editor's side of nbx dap: the debug adapter is nbx itself, started with its
// dap command (nimbracomp3.nbxPath says which nbx); VS Code speaks to it on its
// standard input and output.
'use strict';

const vscode = require('vscode');

function activate(context) {
  context.subscriptions.push(
    vscode.debug.registerDebugAdapterDescriptorFactory('nbx', {
      createDebugAdapterDescriptor() {
        const nbx = vscode.workspace.getConfiguration('nimbracomp3').get('nbxPath') || 'nbx';
        return new vscode.DebugAdapterExecutable(nbx, ['dap']);
      },
    }),
  );
}

function deactivate() {}

module.exports = { activate, deactivate };
