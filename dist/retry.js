document.getElementById("retry").addEventListener("click", function () { location.reload(); });
