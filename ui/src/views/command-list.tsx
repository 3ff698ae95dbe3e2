// The loaded seat's command list, read-only, grouped by category: each
// command with its profile key and where the key came from.
import type { CommandList } from '../state/app-state';

export function CommandListView({ list }: { list: CommandList }) {
  return (
    <div class="command-list">
      <h2 class="panel-title">{list.heading}</h2>
      <p class="summary">{list.summary}</p>
      {list.diagnostics.length > 0 && (
        <div class="diagnostics">
          {list.diagnostics.map((sentence) => (
            <p key={sentence} class="note warn">
              {sentence}
            </p>
          ))}
        </div>
      )}
      {list.groups.map((group) => (
        <details key={group.category} class="command-group" open>
          <summary>
            {group.category} <span class="count">{group.commands.length}</span>
          </summary>
          <table>
            <thead>
              <tr>
                <th scope="col">Command</th>
                <th scope="col">Kind</th>
                <th scope="col">Key</th>
                <th scope="col">Source</th>
              </tr>
            </thead>
            <tbody>
              {group.commands.map((command) => (
                <tr key={`${command.isAxis ? 'a' : 'k'}:${command.name}`}>
                  <td>{command.name}</td>
                  <td class="kind">{command.isAxis ? 'axis' : 'key'}</td>
                  <td>{command.key ? <code>{command.key}</code> : <span class="faint">—</span>}</td>
                  <td>
                    <span class={`tag source-${command.keySource}`}>{command.keySource}</span>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </details>
      ))}
    </div>
  );
}
