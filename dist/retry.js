document.getElementById("retry").addEventListener("click", function () { 'use strict'; location.reload(); });
