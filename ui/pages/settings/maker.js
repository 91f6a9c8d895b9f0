.pragma library

// The maker's details shown in the About section. They belong to the
// deployment: replace them with the maker's own before a release.
const tagline = "Rejestracja czasu pracy"
const company = "Temporion sp. z o.o."
const address = "ul. Przykładowa 1, 00-001 Warszawa"
const telephone = "+48 22 000 00 00"
const email = "kontakt@temporion.example"
const web = "www.temporion.example"
