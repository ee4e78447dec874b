// A shared worker both pages connect to: whatever one port posts, every port
// gets.
const ports = [];
onconnect = (e) => {
  const port = e.ports[0];
  ports.push(port);
  port.onmessage = (m) => { for (const p of ports) p.postMessage(m.data); };
  port.start();
};
