.pragma library

// Stored events of January 2025 and around it, as the database would hold
// them (newest first), and the workers' names.
const names = ["Jan Kowalski", "Anna Nowak"]
const events = [
    { id: 17, worker: "Anna Nowak", token: "04A1B2C3D5", at: "2025-01-12T12:00:00Z", marker: "Break", model: 710 },
    { id: 16, worker: "", token: "", at: "2025-01-11T09:00:00Z", type: "Date", marker: "NA", model: 710 },
    { id: 15, worker: "Anna Nowak", token: "", at: "2025-01-11T08:00:00Z", marker: "Remote", source: "APP",
      model: -1 },
    { id: 14, worker: "Jan Kowalski", token: "04A1B2C3D4", at: "2025-01-10T16:02:00Z", marker: "Stop",
      source: "DELETED" },
    { id: 13, worker: "Jan Kowalski", token: "04A1B2C3D4", at: "2025-01-10T07:58:00Z", marker: "Start" },
    { id: 12, worker: "", token: "", at: "2025-01-01T00:01:00Z", type: "PowerON", marker: "NA" },
    { id: 11, worker: "Jan Kowalski", token: "04A1B2C3D4", at: "2024-12-31T23:00:00Z", marker: "Stop", model: 710 },
    { id: 10, worker: "Anna Nowak", token: "04A1B2C3D5", at: "2024-12-02T06:30:00Z", marker: "Start" },
]

// The ids of the rows shown, top to bottom.
function ids(probe) {
    return probe.column(5).map(Number)
}
